// standin-fileserver: serves an update release folder on loopback.
#include "standin/fileserver/file_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Set only by the signal handler; sig_atomic_t keeps its write and the loop's read whole.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

} // namespace

int main(int argc, char** argv) {
    darvell::FileServer::Options options;
    std::string host = "127.0.0.1";
    int port = 0;
    // Options come in name-value pairs; unknown names are skipped, and a port that is not a number
    // reads as 0, which Start treats as any free port.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--root")
            options.root = argv[i + 1];
        else if (arg == "--port")
            port = std::atoi(argv[i + 1]);
        else if (arg == "--host")
            host = argv[i + 1];
        else if (arg == "--cert")
            options.cert_file = argv[i + 1];
        else if (arg == "--key")
            options.key_file = argv[i + 1];
    }
    // An odd argument count means a name without its value.
    if (options.root.empty() || (argc - 1) % 2 != 0) {
        std::fprintf(stderr, "usage: standin-fileserver --root DIR [--port N] [--host H] "
                             "[--cert PEM --key PEM]\n");
        return 2;
    }
    darvell::FileServer server(options);
    if (!server.Start(host, port)) {
        std::fprintf(stderr, "standin-fileserver: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    // Flushed so that a reader on a pipe gets the URL at once.
    std::printf("standin-fileserver: serving %s on %s\n", options.root.c_str(),
                server.BaseUrl().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // pause returns after each handled signal, and the loop then checks the flag.
    while (!g_stop)
        ::pause();
    server.Stop();
    return 0;
}
