// erp_standin: creates and shows the stand-in of the Ordalis ERP.
//
//   erp_standin create --dir DIR [--demo] [--user U] [--password P] [--server HOST]
//   erp_standin print  --dir DIR [--user U] [--password P]
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "standins/erp/ErpStandin.h"

namespace {

// Exit code for a wrong command line. A failure of the work itself gives 1 and success 0, so a
// calling script can tell them apart.
constexpr int kUsageError = 2;

void Usage(std::ostream& out) {
  out << "usage:\n"
         "  erp_standin create --dir DIR [--demo] [--user U] [--password P] [--server HOST]\n"
         "      creates in DIR the company database (ORDALIS.FDB), the system database\n"
         "      (ORDALISERP.SISTEMA.FDB), TRVS.ini and Ordalis_ERP.exe; --demo loads the\n"
         "      demo catalogue, customers and series\n"
         "  erp_standin print --dir DIR [--user U] [--password P]\n"
         "      shows what the databases of DIR hold\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    // Requested help is normal output and exits with 0; a call without arguments is an error, so
    // the same text goes to stderr.
    Usage(args.empty() ? std::cerr : std::cout);
    return args.empty() ? kUsageError : 0;
  }
  const std::string command = args[0];
  if (command != "create" && command != "print") {
    std::cerr << "erp_standin: unknown command '" << command << "'\n";
    Usage(std::cerr);
    return kUsageError;
  }
  qv::erp_standin::CreateOptions options;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Captures i by reference: taking the value moves the loop past it. The next argument is taken
    // whatever it looks like, so "--dir --demo" names a folder "--demo" and does not load demo
    // data.
    auto value = [&](std::string* target) {
      if (i + 1 >= args.size()) {
        std::cerr << "erp_standin: " << a << " needs a value\n";
        return false;
      }
      *target = args[++i];
      return true;
    };
    bool ok = true;
    if (a == "--dir") {
      ok = value(&options.dir);
    } else if (a == "--user") {
      ok = value(&options.credentials.user);
    } else if (a == "--password") {
      ok = value(&options.credentials.password);
    } else if (a == "--server" && command == "create") {
      ok = value(&options.server);
    } else if (a == "--demo" && command == "create") {
      options.demo = true;
    } else {
      std::cerr << "erp_standin: unknown option '" << a << "'\n";
      ok = false;
    }
    if (!ok) {
      Usage(std::cerr);
      return kUsageError;
    }
  }
  // Catches both a missing --dir and one given with an empty value.
  if (options.dir.empty()) {
    std::cerr << "erp_standin: --dir is required\n";
    Usage(std::cerr);
    return kUsageError;
  }
  try {
    if (command == "create") {
      // Returns only when all four files are written, so the lines below never announce a partial
      // result.
      const auto made = qv::erp_standin::CreateErp(options);
      std::cout << "created " << made.companyDatabase << (options.demo ? " (with demo data)" : "") << "\n"
                << "created " << made.systemDatabase << "\n"
                << "created " << made.iniFile << "\n"
                << "created " << made.programFile << "\n";
    } else {
      // The report arrives as one finished string; if reading fails midway, nothing of it is
      // printed and just the error appears.
      std::cout << qv::erp_standin::DescribeErp(options.dir, options.credentials);
    }
  } catch (const std::exception& e) {
    std::cerr << "erp_standin " << command << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
