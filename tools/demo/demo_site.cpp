// The sample novel site of `tools/run.sh --demo`: the fixture site the tests
// use, as a program of its own. Prints its address on the first line of its
// output, then serves on 127.0.0.1 until it is asked to end (SIGTERM, SIGINT
// or SIGHUP). A sample, not a real site.
#include <csignal>
#include <iostream>

#include "support/fixture_site.h"

int main() {
  // The signals that end it are waited for, not handled: the server's threads
  // never see them, and the site is taken down in order.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  vellumara::test::FixtureSite site;
  std::cout << site.Base() << std::endl;
  int signal = 0;
  sigwait(&ending, &signal);
  return 0;
}
