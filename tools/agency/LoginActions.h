#pragma once
// The certificate login, its follow-ups, "GET_EDC_FILE_PATH" and the portal
// pages of the local agency.
#include "agency/RegionServer.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

void InstallLoginActions(pwmt::test::FakeAgency& agency, const RegionServerOptions& options);

}  // namespace pwmt::agency
