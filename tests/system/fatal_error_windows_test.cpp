#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "system/fatal_error.hpp"

namespace gainscout {
namespace {

DWORD first_raised = 0;

// Sees every exception first, as a debugger's first-chance stop does.
LONG CALLBACK note_first_exception(EXCEPTION_POINTERS* exception) {
  if (first_raised == 0) first_raised = exception->ExceptionRecord->ExceptionCode;
  return EXCEPTION_CONTINUE_SEARCH;
}

// The hint names the exception code at which a debugger stops on the throw of a fatal error.
TEST(StackTraceHint, NamesTheExceptionThatAThrowRaises) {
  void* handler = AddVectoredExceptionHandler(1, note_first_exception);
  ASSERT_NE(handler, nullptr);
  try {
    throw FatalError::plain("test");
  } catch (const FatalError&) {
  }
  RemoveVectoredExceptionHandler(handler);

  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(first_raised));
  EXPECT_NE(std::string(stack_trace_hint()).find(std::string("\"sxe ") + code + "\""),
            std::string::npos)
      << "a throw raises " << code << "; the hint says: " << stack_trace_hint();
}

}  // namespace
}  // namespace gainscout
