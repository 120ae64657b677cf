// fetchor-pack: publishes an application folder as an update release.
#include "tools/pack/release_packer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Every malformed command line ends here with exit code 2, kept apart from 1 for a failed key
// generation or pack.
int Usage() {
    std::fprintf(stderr, "usage:\n"
                         "  fetchor-pack keygen PRIVATE_KEY.pem\n"
                         "  fetchor-pack pack --app DIR --out DIR --name NAME --version N\n"
                         "                    [--url URL]... [--key PRIVATE_KEY.pem]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "keygen") {
        if (argc != 3)
            return Usage();
        std::string public_key;
        if (!darvell::GenerateKeyPair(argv[2], public_key)) {
            std::fprintf(stderr, "fetchor-pack: cannot create %s\n", argv[2]);
            return 1;
        }
        // The public key goes to standard output, while the path given on the command line names
        // the private key file.
        std::printf("%s\n", public_key.c_str());
        return 0;
    }
    if (command != "pack")
        return Usage();
    darvell::PackOptions options;
    // Flags may come in any order; --url may repeat, each value appended in turn, while any other
    // repeated flag overwrites the earlier value.
    bool have_version = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so a flag in the last position is a usage error.
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (arg == "--app")
            options.app_folder = value;
        else if (arg == "--out")
            options.out_folder = value;
        else if (arg == "--name")
            options.name = value;
        else if (arg == "--version") {
            char* end = nullptr;
            // The version must be a whole decimal from 0 to 2^31 - 1: "" fails !*value, "7x"
            // leaves *end at 'x', and "-1" fails v < 0.
            long v = std::strtol(value, &end, 10);
            if (!*value || *end || v < 0 || v > 0x7FFFFFFF)
                return Usage();
            options.version = static_cast<std::int32_t>(v);
            have_version = true;
        } else if (arg == "--url")
            options.urls.push_back(value);
        else if (arg == "--key")
            options.private_key = value;
        else
            return Usage();
    }
    // --name is not required, but the app and out folders and a version are.
    if (options.app_folder.empty() || options.out_folder.empty() || !have_version)
        return Usage();
    darvell::ReleasePacker packer(options);
    if (!packer.Pack()) {
        std::fprintf(stderr, "fetchor-pack: %s\n", packer.error().c_str());
        return 1;
    }
    // Packing still succeeds without a key; only a warning is printed.
    if (options.private_key.empty())
        std::fprintf(stderr, "fetchor-pack: release is not signed (no --key)\n");
    std::printf("%s release %d: %zu files\n", options.name.c_str(), options.version,
                packer.items().size());
    return 0;
}
