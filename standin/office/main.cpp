// standin-office: the office web service for the demo and for tests that need a process.
#include "platform/profile_file.h"
#include "standin/office/office_codec.h"
#include "standin/office/office_server.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Prints the accepted options to standard error; both callers then end with exit status 2.
void usage() {
    std::cerr
        << "usage: standin-office [--host 127.0.0.1] [--port N (0 = free port)] [--cert-dir DIR]\n"
           "                      [--db FILE] [--no-demo] [--large N] [--client-ini FILE]\n"
           "                      [--version TEXT (of /Darvell/version.txt)]\n";
}

// Points the client's settings store at this service (scrambled like every setting).
void write_client_settings(const std::string& ini, const std::string& base, const std::string& ca) {
    // Each value goes through scramble_fixed before being stored as a "String" entry, matching how
    // every other client setting is kept.
    darvell::ProfileFile file(QString::fromStdString(ini));
    auto put = [&](const char* name, const std::string& value) {
        file.write_string(QString::fromLatin1(name), QStringLiteral("String"),
                          QString::fromStdString(darvell::standin::scramble_fixed(value)));
    };
    put("service_url", base);
    put("service_ca", ca);
}

} // namespace

int main(int argc, char** argv) {
    darvell::standin::OfficeServerOptions options;
    // 8443 is used unless --port is given; --port 0 lets the server pick a free port, whose number
    // base_url() reports after start().
    options.port = 8443;
    std::string client_ini;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the following argument as the option's value; an option given last with no
        // value prints the usage and exits with status 2.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--host")
            options.host = next();
        else if (arg == "--port")
            options.port = std::stoi(next());
        else if (arg == "--cert-dir")
            options.cert_folder = next();
        else if (arg == "--db")
            options.database = next();
        else if (arg == "--no-demo")
            options.demo = false;
        else if (arg == "--large")
            options.large_customers = std::stoi(next());
        else if (arg == "--client-ini")
            client_ini = next();
        else if (arg == "--version")
            options.version = next();
        else {
            // Any unknown argument stops start-up before a server exists.
            usage();
            return 2;
        }
    }

    // Signals are taken by sigwait below, not by the server threads.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // The mask is set before the server starts its threads, which inherit it, so SIGINT and
    // SIGTERM stay pending until sigwait picks them up on this thread.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        darvell::standin::OfficeServer server(options);
        server.start();
        // Written after start() because the base URL contains the bound port; ca_file() is only
        // filled when a certificate folder was given.
        if (!client_ini.empty())
            write_client_settings(client_ini, server.base_url(), server.ca_file());
        std::cout << "standin-office listening on " << server.base_url();
        if (!server.ca_file().empty())
            std::cout << " ca=" << server.ca_file();
        std::cout << std::endl;
        int sig = 0;
        // Blocks until SIGINT or SIGTERM arrives; the server is then stopped and the process
        // returns 0.
        sigwait(&signals, &sig);
        server.stop();
    } catch (const std::exception& e) {
        // Failures from the constructor or start(), such as a database error or a failed bind, end
        // the process with status 1.
        std::cerr << "standin-office: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
