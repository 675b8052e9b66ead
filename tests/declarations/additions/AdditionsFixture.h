#pragma once
// The additions windows use the common logged-in fixture.
#include "support/qt/LoggedInWindowTest.h"

namespace pwmt::test {

using AdditionsFixture = LoggedInWindowTest;

}  // namespace pwmt::test
