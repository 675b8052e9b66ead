#pragma once
// The region server part of the local agency: the region configuration
// (netupdate.html) and the update manifest (Update.ini) of every region.
#include <map>
#include <string>

#include "support/FakeAgency.h"

namespace pwmt::agency {

struct RegionServerOptions {
    // Base address of the agency's pages and endpoint (http://127.0.0.1:port).
    std::string AgencyBase;
    std::string ProduceVersion = "20260101";
    // Manifest modules: name -> date. Dates at or before the installed ones
    // mean no update.
    std::map<std::string, std::string> Modules = {{"PWMT.exe", "2000-01-01"}};
};

std::string RegionConfiguration(const std::string& regionWord, const RegionServerOptions& options);
std::string UpdateManifest(const RegionServerOptions& options);

// Serves /pwmt/<word>/netupdate.html and /pwmt/<word>/Update.ini for the ten regions.
void InstallRegionServer(pwmt::test::FakeAgency& agency, const RegionServerOptions& options);

}  // namespace pwmt::agency
