// fake-webtools: runs the local HTTPS fake of the postal Web Tools service until it gets SIGINT or SIGTERM,
// for trying the programs in a sandbox. It prints "port=<n>" and "ca=<file>" on standard output; point
// SSL_CERT_FILE at that CA file and the Web Tools host setting at 127.0.0.1:<n>.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "testsupport/FakeWebTools.h"
#include "testsupport/SandboxRoutes.h"
#include "testsupport/TestCertificates.h"

namespace {

constexpr std::string_view kUsage =
    "usage: fake-webtools [--port N] [--port-file FILE] [--ca-out FILE] [--fixtures DIR]\n"
    "  --port N         listen on 127.0.0.1:N (default: a port the system chooses)\n"
    "  --port-file FILE write the port number to FILE once the server listens\n"
    "  --ca-out FILE    write the test CA certificate (PEM) to FILE\n"
    "  --fixtures DIR   serve the answer files from DIR\n";

struct Arguments {
  int port = 0;
  std::string portFile;
  std::string caOut;
  std::string fixtures;
};

bool Parse(int argc, char** argv, Arguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--help" || name == "-h") return false;
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (name == "--port") {
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      if (end == value.c_str() || *end != '\0' || port < 0 || port > 65535) return false;
      args.port = static_cast<int>(port);
    } else if (name == "--port-file") {
      args.portFile = value;
    } else if (name == "--ca-out") {
      args.caOut = value;
    } else if (name == "--fixtures") {
      args.fixtures = value;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!Parse(argc, argv, args)) {
    std::cerr << kUsage;
    return 2;
  }
  // Block the stop signals before any thread starts, so only sigwait below receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    const auto& certificates = gantry::testsupport::TestCertificates::Instance();
    std::string caFile = certificates.CaFile();
    if (!args.caOut.empty()) {
      if (!certificates.WriteCaFile(args.caOut)) {
        std::cerr << "fake-webtools: cannot write " << args.caOut << "\n";
        return 1;
      }
      caFile = args.caOut;
    }
    gantry::testsupport::FakeWebTools fake({.otherHostCertificate = false, .fixturesDir = args.fixtures,
                                           .port = args.port});
    gantry::testsupport::AnswerSandboxRoutes(fake);
    if (!args.portFile.empty()) {
      // Written aside and renamed, so a script waiting for the file never reads half a number.
      const std::string partial = args.portFile + ".partial";
      {
        std::ofstream out(partial, std::ios::trunc);
        out << fake.Port() << "\n";
        out.close();
        if (!out || std::rename(partial.c_str(), args.portFile.c_str()) != 0) {
          std::cerr << "fake-webtools: cannot write " << args.portFile << "\n";
          return 1;
        }
      }
    }
    std::cout << "port=" << fake.Port() << "\nca=" << caFile << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "fake-webtools: " << error.what() << "\n";
    return 1;
  }
}
