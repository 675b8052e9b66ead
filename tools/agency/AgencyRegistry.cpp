/*
 * Keeps installers in a map created on first call, so registrations from other files' static
 * initializers find it; a repeated name replaces the earlier installer, and installation follows
 * key order.
 */
#include "agency/AgencyRegistry.h"

#include <map>

namespace pwmt::agency {

namespace {
std::map<std::string, Installer>& Installers() {
    static std::map<std::string, Installer> installers;
    return installers;
}
}  // namespace

bool RegisterInstaller(const char* name, Installer installer) {
    Installers()[name] = installer;
    return true;
}

void InstallAll(pwmt::test::FakeAgency& agency, const RegionServerOptions& options) {
    InstallRegionServer(agency, options);
    for (const auto& [name, installer] : Installers()) installer(agency, options);
}

}  // namespace pwmt::agency
