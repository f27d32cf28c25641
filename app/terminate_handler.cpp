// The program's own stand-in for the C++ runtime's default terminate handler.
// The runtime's one names the type of the exception that got away, and for
// that it brings a demangler: some 40 kB of code that a statically linked
// runtime puts into the program, where it stays resident in every run. This
// one says what the exception says and aborts the same way; the host's crash
// handling then puts the terminal back as for any abort.

#include <cstdio>
#include <cstdlib>
#include <exception>

#if defined(__GLIBCXX__)
namespace __gnu_cxx {

void __verbose_terminate_handler() {
  static bool terminating = false;
  if (!terminating) {
    // A handler that throws itself comes back here: only abort then.
    terminating = true;
    std::fputs("quad3: terminate called", stderr);
    if (const std::exception_ptr error = std::current_exception()) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& exception) {
        std::fputs(" after an exception: ", stderr);
        std::fputs(exception.what(), stderr);
      } catch (...) {
        std::fputs(" after an exception", stderr);
      }
    }
    std::fputs("\n", stderr);
  }
  std::abort();
}

}  // namespace __gnu_cxx
#endif
