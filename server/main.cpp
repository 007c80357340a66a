// tavrel-epg-server: serve | pki | admin.
#include <iostream>
#include <string>
#include <vector>

#include "admin.h"
#include "pki.h"
#include "serve.h"

namespace {
const char* kUsage = R"(Usage: tavrel-epg-server <command> [flags]

  serve --data DIR --certs DIR ...   run the EPG, console and identity endpoints
  pki --out DIR ...                  write a development CA and server certificates
  admin --data DIR <command> ...     administer accounts and identity persons

"tavrel-epg-server <command> --help" describes each command's flags.
)";
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << kUsage;
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "serve")
        return tavrel::server::runServe(args);
    if (command == "pki")
        return tavrel::server::runPki(args);
    if (command == "admin")
        return tavrel::server::runAdmin(args);
    std::cerr << "tavrel-epg-server: unknown command " << command << "\n\n" << kUsage;
    return 2;
}
