#include "business/AgencyCode.h"

namespace pwmt {

std::string NewAgencyCode(const std::string& unitNo) {
    // Three UTF-8 characters: stop before the fourth lead byte.
    size_t end = 0;
    for (int characters = 0; end < unitNo.size(); ++end) {
        const bool lead = (static_cast<unsigned char>(unitNo[end]) & 0xC0) != 0x80;
        if (lead && ++characters > 3) break;
    }
    return "857" + unitNo.substr(0, end);
}

}  // namespace pwmt
