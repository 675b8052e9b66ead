// The local agency: a stand-in for the region server and the agency, so the
// program can be tried without a real one. Test tooling, not part of PWMT.
//
//   agency [--port N] [--port-file FILE]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "agency/AgencyRegistry.h"
#include "support/FakeAgency.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string portFile;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--port") && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--port-file") && i + 1 < argc)
            portFile = argv[++i];
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    pwmt::test::FakeAgency agency(port);
    pwmt::agency::RegionServerOptions options;
    options.AgencyBase = agency.BaseUrl();
    pwmt::agency::InstallAll(agency, options);

    std::printf("local agency listening on %s\n", agency.BaseUrl().c_str());
    std::fflush(stdout);
    if (!portFile.empty()) std::ofstream(portFile) << agency.Port() << "\n";
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
