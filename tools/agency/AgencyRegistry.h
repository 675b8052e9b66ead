#pragma once
// The local agency is assembled from parts: each file that answers some
// actions registers its installer here, and the agency program (and the
// tests that want the whole agency) install them all.
#include <string>

#include "agency/RegionServer.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

using Installer = void (*)(pwmt::test::FakeAgency& agency, const RegionServerOptions& options);

// Call from a namespace-scope initializer: static bool r = RegisterInstaller("name", &Fn);
bool RegisterInstaller(const char* name, Installer installer);

// Region server first, then every registered part in name order.
void InstallAll(pwmt::test::FakeAgency& agency, const RegionServerOptions& options);

}  // namespace pwmt::agency
