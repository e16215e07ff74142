/*
 * Entry point that repairs process state, reads the arguments and exits with run's result.
 */
#include "process_start.hpp"
#include "run.hpp"

int main(int argc, char** argv) {
  gainscout::repair_process_state();
  const std::vector<gainscout::ArgumentWord> words = gainscout::read_argument_words(argc, argv);
  return gainscout::run(words);
}
