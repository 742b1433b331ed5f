#include "platform/record_version.h"

#include <string>

namespace qw {

int CheckRecordVersion(const Archive& ar, int version, int newest, const char* what, int oldest) {
    if (version > newest)
        ar.Malformed(std::string(what) + " of version " + std::to_string(version) + ", newer than version " +
                     std::to_string(newest) + " that this program reads");
    if (version < oldest) ar.Malformed(std::string(what) + " of version " + std::to_string(version));
    return version;
}

std::uint16_t ReadRecordVersion(Archive& ar, std::uint16_t newest, const char* what, std::uint16_t oldest) {
    const std::uint16_t version = ar.ReadUInt16();
    CheckRecordVersion(ar, version, newest, what, oldest);
    return version;
}

} // namespace qw
