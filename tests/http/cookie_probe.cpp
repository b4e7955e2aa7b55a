// A program of its own for the cookie tests: fetches each address given, in
// order, as the program fetches pages (no cookies of the caller's, so the
// process's store serves), and ends with status 0 when every one answered 200.
#include <cstdio>

#include "http/request.h"

int main(int argc, char** argv) {
  vellumara::HttpGlobalInit();
  for (int i = 1; i < argc; ++i) {
    const vellumara::HttpReply reply = vellumara::HttpGet(argv[i]);
    if (reply.outcome.status != 200) {
      std::fprintf(stderr, "cookie probe: %s: %d %s\n", argv[i], reply.outcome.status,
                   reply.outcome.error.c_str());
      return 1;
    }
  }
  return 0;
}
