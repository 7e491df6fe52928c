// shop_standin: serves the webservice of a PrestaShop 8 shop on 127.0.0.1
// until it receives SIGINT or SIGTERM.
//
//   shop_standin --port N [--key KEY] [--state FILE] [--seed demo|empty]
//
// --port 0 takes a free port; the program prints "listening on
// 127.0.0.1:PORT" once it accepts connections. The webservice key comes from
// --key or, better (it stays out of the process list), from the environment
// variable QV_SHOP_KEY. With --state the shop's state is loaded from FILE
// when it exists and written back after every change.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "standins/shop/ShopServer.h"

namespace {

int Usage(const char* message) {
  if (message) std::cerr << "shop_standin: " << message << "\n";
  std::cerr << "usage: shop_standin --port N [--key KEY] [--state FILE] [--seed demo|empty]\n"
               "       (the key may come from the environment variable QV_SHOP_KEY instead)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qv::shop::ShopOptions options;
  int port = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--help" || arg == "-h") return Usage(nullptr);
    const char* value = next();
    if (!value) return Usage(("missing value after " + arg).c_str());
    if (arg == "--port") {
      try {
        port = std::stoi(value);
      } catch (const std::exception&) {
        return Usage("--port needs a number");
      }
    } else if (arg == "--key") {
      options.key = value;
    } else if (arg == "--state") {
      options.stateFile = value;
    } else if (arg == "--seed") {
      options.dataSet = value;
    } else {
      return Usage(("unknown option " + arg).c_str());
    }
  }
  if (port < 0 || port > 65535) return Usage("--port is required (0 for any free port)");
  if (options.key.empty())
    if (const char* env = std::getenv("QV_SHOP_KEY")) options.key = env;
  if (options.key.empty()) return Usage("no webservice key: give --key or set QV_SHOP_KEY");
  if (options.dataSet != "demo" && options.dataSet != "empty") return Usage("--seed is demo or empty");

  // The serving threads inherit a mask without the stop signals, which this
  // thread then waits for.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  try {
    qv::shop::ShopServer server(options);
    const int bound = server.Start(port);
    std::cout << "listening on 127.0.0.1:" << bound << std::endl;
    int received = 0;
    sigwait(&stop, &received);
    server.Stop();
    if (!options.stateFile.empty()) server.SaveState(options.stateFile);
  } catch (const std::exception& e) {
    std::cerr << "shop_standin: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
