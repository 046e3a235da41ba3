// The golden run: five laps of the basic autopilot at 16 ms frames, seed 1.
// Its telemetry and trace bytes are fingerprinted here, and the preset
// "none" of the car's variations must keep them. A change of these
// values is a decision about the simulation's results, made on purpose in
// the commit that changes them, with the reason in its message.

#include <gtest/gtest.h>

#include "session/Csession.h"
#include "tests/support/headless_app.h"
#include "tests/support/sha256.h"
#include "tests/support/temp_dir.h"

namespace
{
const char* const golden_telemetry_sha256 =
    "f640e7ac9d4c62f5d4b8b6ea28008d485f0251ba48596b3a52a29a9a4387f4a9";
const char* const golden_trace_sha256 = "c1df25050d058798226831b3b894e0d865857d7f2386f7fcc89240a41b847995";
const irr::u32 golden_frames = 1498;

// Without a variation, and with the preset "none" (the model car drawn
// from the seed): the same bytes.
class GoldenRun : public ::testing::TestWithParam<bool>
{
};

TEST_P(GoldenRun, FiveBasicLapsAt16MsKeepTheirBytes)
{
    Ctemp_dir folder;
    session_options options;
    if (GetParam())
    {
        options.vary = vary_request();
        options.vary->preset = "none";
        ASSERT_TRUE(preset_ranges("none", options.vary->ranges));
    }
    options.archive = built_archive();
    options.frame_ms = 16;
    options.telemetry = folder.path() + "/telemetry.csv";
    options.trace = folder.path() + "/trace.csv";
    options.console = false;
    Csession session(options);
    ASSERT_TRUE(session.start()) << session.error();
    while (session.state().laps < 5)
        ASSERT_TRUE(session.step()) << session.error();
    ASSERT_TRUE(session.finish()) << session.error();

    EXPECT_EQ(session.state().frames, golden_frames);
    EXPECT_EQ(sha256_hex(read_file_bytes(options.telemetry)), golden_telemetry_sha256);
    EXPECT_EQ(sha256_hex(read_file_bytes(options.trace)), golden_trace_sha256);
}

INSTANTIATE_TEST_SUITE_P(VaryNone, GoldenRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "WithThePresetNone" : "WithoutAVariation"; });

TEST(GoldenRunSha256, OfKnownMessages)
{
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256_hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}
}  // namespace
