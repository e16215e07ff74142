/*
 * Entry point that repairs process state before reading the arguments, then exits with
 * run_folder's result.
 */
#include "folder/folder_run.hpp"
#include "system/process_start.hpp"

int main(int argc, char** argv) {
  gainscout::repair_process_state();
  const std::vector<gainscout::ArgumentWord> words = gainscout::read_argument_words(argc, argv);
  return gainscout::run_folder(words);
}
