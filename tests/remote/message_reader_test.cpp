#include "remote/Cmessage_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "remote/remote_message.h"

namespace
{
std::string header(std::uint32_t size, std::uint32_t type)
{
    unsigned char bytes[8];
    remote::put_u32(bytes, size);
    remote::put_u32(bytes + 4, type);
    return std::string(reinterpret_cast<char*>(bytes), 8);
}
}  // namespace

// Messages arrive in pieces of any size, several in one piece or one over
// many: the reader gives each whole, in order.
TEST(MessageReader, MessagesComeWholeWhateverThePieces)
{
    const std::string stream = remote::encode(remote::command_message{1, 16, 0.5f, 1.f}) +
                               remote::framed(remote::message_type::goodbye, "") +
                               remote::framed(remote::message_type::join, std::string(3000, 'j'));
    for (std::size_t piece :
         {std::size_t(1), std::size_t(3), std::size_t(7), std::size_t(8), std::size_t(100), stream.size()})
    {
        Cmessage_reader reader(remote::max_client_body_bytes);
        std::vector<std::pair<std::uint32_t, std::size_t>> got;
        for (std::size_t at = 0; at < stream.size(); at += piece)
        {
            reader.feed(stream.data() + at, std::min(piece, stream.size() - at));
            std::uint32_t type;
            std::string body;
            while (reader.next(type, body) == Cmessage_reader::status::message)
                got.emplace_back(type, body.size());
        }
        ASSERT_EQ(got.size(), 3u) << "pieces of " << piece;
        EXPECT_EQ(got[0], std::make_pair(6u, std::size_t(16)));
        EXPECT_EQ(got[1], std::make_pair(9u, std::size_t(0)));
        EXPECT_EQ(got[2], std::make_pair(1u, std::size_t(3000)));
        EXPECT_EQ(reader.pending(), 0u);
    }
}

// A header over the cap, or of a type the protocol does not know, is a
// fault as soon as the header is in, before any of the body is stored; the
// reader stays failed.
TEST(MessageReader, OversizedAndUnknownHeadersAreFaultsAtOnce)
{
    struct fault_case
    {
        std::string bytes;
        const char* says;
    };
    const fault_case cases[] = {
        {header(65537, 6), "a command message of 65537 bytes, over the cap of 65536"},
        {header(0xFFFFFFFFu, 1), "a join message of 4294967295 bytes, over the cap of 65536"},
        {header(16, 0), "a message of unknown type 0"},
        {header(16, 10), "a message of unknown type 10"},
        {header(0, 0x06000000u), "a message of unknown type 100663296"},
    };
    for (const fault_case& c : cases)
    {
        Cmessage_reader reader(remote::max_client_body_bytes);
        reader.feed(c.bytes.data(), c.bytes.size());
        std::uint32_t type;
        std::string body;
        ASSERT_EQ(reader.next(type, body), Cmessage_reader::status::fault) << c.says;
        EXPECT_EQ(reader.error().rfind(c.says, 0), 0u) << reader.error();
        const std::string more = remote::framed(remote::message_type::goodbye, "");
        reader.feed(more.data(), more.size());
        EXPECT_EQ(reader.next(type, body), Cmessage_reader::status::fault);
    }
}

TEST(MessageReader, AHalfMessageWaitsForTheRest)
{
    const std::string whole = remote::encode(remote::reset_message{3, 48, true, 5});
    Cmessage_reader reader(remote::max_client_body_bytes);
    reader.feed(whole.data(), whole.size() - 1);
    std::uint32_t type;
    std::string body;
    EXPECT_EQ(reader.next(type, body), Cmessage_reader::status::need_more);
    EXPECT_FALSE(reader.ready());
    reader.feed(whole.data() + whole.size() - 1, 1);
    EXPECT_TRUE(reader.ready());
    EXPECT_EQ(reader.next(type, body), Cmessage_reader::status::message);
    EXPECT_EQ(type, 7u);
}
