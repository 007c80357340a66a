// tavrel-epg-server: serve | pki | admin.
#include <CLI/CLI.hpp>
#include <iostream>

#include "admin.h"
#include "pki.h"
#include "serve.h"

namespace {

// CLI11 checks that a command was named before it reports the word typed in its place, and
// lists unexpected words in reverse: when any word was unexpected, name those as given.
std::string problem(const CLI::App& app, const CLI::ParseError& error)
{
    const auto unexpected = app.remaining(true);
    if (unexpected.empty())
        return error.what();
    std::string words;
    for (const auto& word : unexpected)
        words += " " + word;
    return "The following argument" + std::string(unexpected.size() > 1 ? "s were" : " was") + " not expected:" + words;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace tavrel::server;
    CLI::App app("The reference server of Tavrel EPG and its tools.", "tavrel-epg-server");
    // A flag given twice keeps its last value, so a script can append to a base command line.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.require_subcommand(1);

    ServeOptions serve;
    CLI::App* const serveCommand = app.add_subcommand("serve", "run the EPG, console and identity endpoints over TLS");
    addServeOptions(*serveCommand, serve);
    PkiOptions pki;
    CLI::App* const pkiCommand = app.add_subcommand("pki", "write a development CA and server certificates");
    addPkiOptions(*pkiCommand, pki);
    const auto admin = addAdminCommands(*app.add_subcommand("admin", "administer accounts and identity persons"));
    app.footer("\"tavrel-epg-server <command> --help\" describes each command's flags.");

    if (argc < 2) {
        // A bare run is someone finding out what the program does: show them rather than refuse.
        std::cerr << app.help();
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == int(CLI::ExitCodes::Success))
            return app.exit(e);  // --help
        const auto chosen = app.get_subcommands();
        std::cerr << app.get_name() << (chosen.empty() ? "" : " " + chosen.front()->get_name()) << ": "
                  << problem(app, e) << "\n";
        return 2;
    }
    if (serveCommand->parsed())
        return runServe(serve);
    if (pkiCommand->parsed())
        return runPki(pki);
    return admin();
}
