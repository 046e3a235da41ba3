#include "remote/remote_address.h"

#include <gtest/gtest.h>

#include <string>

TEST(RemoteAddress, GoodAddressesAndWhetherTheyAreLocal)
{
    struct good
    {
        const char* text;
        bool local;
    };
    const good cases[] = {
        {"unix:/tmp/redeze.sock", true},
        {"unix:relative.sock", true},
        {"tcp:127.0.0.1:7300", true},
        {"tcp:127.3.4.5:0", true},
        {"tcp:localhost:65535", true},
        {"tcp:[::1]:7300", true},
        {"tcp:0.0.0.0:7300", false},
        {"tcp:192.0.2.7:7300", false},
        {"tcp:[::]:7300", false},
        {"tcp:[2001:db8::1]:1", false},
        {"fd:3", true},
        {"fd:7,12,3", true},
    };
    for (const good& c : cases)
    {
        remote_address a;
        std::string error;
        ASSERT_TRUE(parse_remote_address(c.text, a, error)) << c.text << ": " << error;
        EXPECT_EQ(is_local(a), c.local) << c.text;
        EXPECT_EQ(address_text(a), c.text);
    }
}

TEST(RemoteAddress, BadAddressesAreRefusedInOneLine)
{
    struct bad
    {
        std::string text;
        const char* says;
    };
    const bad cases[] = {
        {"", "is not unix:PATH, tcp:HOST:PORT nor fd:N"},
        {"/tmp/x.sock", "is not unix:PATH, tcp:HOST:PORT nor fd:N"},
        {"fd:", "is not fd:N[,N...] with descriptors from 3 up"},
        {"fd:2", "is not fd:N[,N...] with descriptors from 3 up"},
        {"fd:4,", "is not fd:N[,N...] with descriptors from 3 up"},
        {"fd:4,x", "is not fd:N[,N...] with descriptors from 3 up"},
        {"fd:3,5,3", "names descriptor 3 twice: each client needs a socket of its own"},
        {"unix:", "names no socket file"},
        {"unix:/" + std::string(107, 'a'), "Unix sockets take at most 107"},
        {"tcp:127.0.0.1", "has no port"},
        {"tcp:127.0.0.1:", "the port of"},
        {"tcp:127.0.0.1:65536", "the port of"},
        {"tcp:127.0.0.1:-1", "the port of"},
        {"tcp:example.org:80", "is not a numeric address"},
        {"tcp:::1:80", "is not a numeric address"},
        {"tcp:[::1]7300", "is not tcp:[IPV6]:PORT"},
    };
    for (const bad& c : cases)
    {
        remote_address a;
        std::string error;
        EXPECT_FALSE(parse_remote_address(c.text, a, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}
