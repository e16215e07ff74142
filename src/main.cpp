#include "arguments.hpp"
#include "run.hpp"

int main(int argc, char** argv) {
  const std::vector<gainscout::ArgumentWord> words = gainscout::start_process(argc, argv);
  return gainscout::run(words);
}
