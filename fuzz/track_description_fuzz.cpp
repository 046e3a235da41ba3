// Arbitrary bytes as a track description file (redeze-track build and
// check, and the Python module's tracks): reading and checking must never
// crash, hang or read out of bounds, and the result must be what the reader
// promises: a sound track whose archive members are whole (a centre line
// that the simulator's own reader takes, meshes of whole triangles) and
// whose description reads back as itself, or one line of error; within a
// second either way. The description scaled (redeze-track --scale, by a
// factor the input's size picks) is one line of error or a description that
// reads back as itself too.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "design/track_build.h"
#include "design/track_description.h"
#include "design/track_scale.h"
#include "fuzz/fuzz_check.h"
#include "world/Ccentre_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Copied so that the sanitizer sees a read one past the input's end.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const fuzz_deadline deadline;
    track_description description;
    std::string error;
    if (!read_track_description(text, description, error))
    {
        check(!error.empty() && error.find('\n') == std::string::npos);
        deadline.check_met();
        return 0;
    }
    // What a description prints as reads back as the same text.
    const std::string printed = track_description_text(description);
    track_description again;
    check(read_track_description(printed, again, error));
    check(track_description_text(again) == printed);

    const double factors[] = {track_scale_limits::min_factor, 0.5, 1.5, track_scale_limits::max_factor};
    track_description scaled;
    if (scale_track_description(description, factors[size % 4], scaled, error))
    {
        const std::string scaled_text = track_description_text(scaled);
        check(read_track_description(scaled_text, again, error));
        check(track_description_text(again) == scaled_text);
    }
    else
        check(!error.empty() && error.find('\n') == std::string::npos);

    built_track track;
    if (!build_track(description, track, error))
    {
        check(!error.empty() && error.find('\n') == std::string::npos);
        check(track.members.empty());
        deadline.check_met();
        return 0;
    }
    for (const std::string& warning : track.report.warnings)
        check(!warning.empty() && warning.find('\n') == std::string::npos);
    check(track.design && std::isfinite(track.design->length()) && track.design->length() > 0);
    check(!track.members.empty() && track.members.back().name == "centre_line.txt");
    const std::optional<Ccentre_line> line = Ccentre_line::parse(track.members.back().bytes, error);
    check(line.has_value());
    for (const archive_member& m : track.members)
        if (m.name.size() > 4 && m.name.compare(m.name.size() - 4, 4, ".STL") == 0)
        {
            check(m.bytes.size() >= 84);
            std::uint32_t count = 0;
            for (int k = 0; k < 4; ++k)
                count |= static_cast<std::uint32_t>(static_cast<unsigned char>(m.bytes[80 + k])) << (8 * k);
            check(m.bytes.size() == 84 + 50 * static_cast<std::size_t>(count) && count > 0);
        }
    deadline.check_met();
    return 0;
}
