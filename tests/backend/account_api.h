/*
 * Sends the requests that account tests need and returns the status with the parsed JSON body. The
 * request methods put together a verb, path, headers and body and pass them to `send`, which uses
 * the port taken from the fixture. `signUp` and `signIn` go one step further: `account` turns
 * their answer into a uid and two tokens, and marks the test as failed when the status is not 200.
 */
#pragma once

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "backend_fixture.h"
#include "json_helpers.h"
#include "test_http.h"

namespace dazz::test {

// A thin HTTP client of the backend's account routes, for tests.
class AccountApi
{
public:
    struct Answer
    {
        int status = 0;
        backend::Json body;

        // Meant for error answers: the body has to hold an `error` object, while a missing
        // `message` in it reads as empty.
        std::string errorMessage() const { return body["error"].value("message", ""); }
    };

    struct Account
    {
        std::string uid;
        std::string idToken;
        std::string refreshToken;
    };

    explicit AccountApi(BackendFixture &backend)
        : m_port(backend.port())
    {}

    Answer toolkit(const std::string &method, const backend::Json &body)
    {
        return send({"POST",
                     "/identitytoolkit/v1/accounts:" + method + "?key=test",
                     {},
                     body.dump(),
                     "application/json"});
    }

    Answer refresh(const std::string &refreshToken)
    {
        return send({"POST",
                     "/securetoken/v1/token?key=test",
                     {},
                     "grant_type=refresh_token&refresh_token=" + formEncoded(refreshToken),
                     "application/x-www-form-urlencoded"});
    }

    Answer get(const std::string &path, const std::string &token)
    {
        return send({"GET", path, headersFor(token), {}, {}});
    }

    Answer post(const std::string &path, const std::string &token, const backend::Json &body)
    {
        return send({"POST", path, headersFor(token), body.dump(), "application/json"});
    }

    Answer del(const std::string &path, const std::string &token)
    {
        return send({"DELETE", path, headersFor(token), {}, {}});
    }

    Account signUp(const std::string &email, const std::string &password = "secret-1")
    {
        return account(toolkit("signUp", {{"email", email}, {"password", password}}));
    }

    Account signIn(const std::string &email, const std::string &password = "secret-1")
    {
        return account(toolkit("signInWithPassword", {{"email", email}, {"password", password}}));
    }

private:
    static std::vector<std::pair<std::string, std::string>> headersFor(const std::string &token)
    {
        // An empty token leaves the header out altogether, which is how a test sends a request
        // without credentials.
        if (token.empty())
            return {};
        return {{"Authorization", "Bearer " + token}};
    }

    // a form value, percent-encoded but for the unreserved characters
    static std::string formEncoded(const std::string &value)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string encoded;
        for (const char c : value) {
            // The unsigned value matters: a negative char is invalid input for isalnum and would
            // give a negative index below.
            const auto byte = static_cast<unsigned char>(c);
            if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
                encoded += c;
            } else {
                encoded += '%';
                // High half first, then low: '+' is 0x2B and becomes %2B, as a bare plus sign
                // would be read as a space.
                encoded += digits[byte >> 4];
                encoded += digits[byte & 15];
            }
        }
        return encoded;
    }

    Answer send(const TestHttpRequest &request) const
    {
        const TestHttpAnswer result = sendTestHttp(m_port, request);
        if (result.status == 0)
            return {};
        // Parses with exceptions off, so a body that is not JSON becomes a discarded value and the
        // status can still be checked.
        return {result.status, backend::Json::parse(result.body, nullptr, false)};
    }

    static Account account(const Answer &answer)
    {
        // A non-fatal check, since a fatal one cannot stand in a function that returns a value;
        // the caller goes on with empty strings.
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        if (answer.status != 200)
            return {};
        return {answer.body.value("localId", ""),
                answer.body.value("idToken", ""),
                answer.body.value("refreshToken", "")};
    }

    int m_port = 0;
};

// Keeps the tests fast: the real round count is checked once, in its own test.
inline void useFastPasswordHashing(BackendFixture &backend)
{
    backend.useFastPasswordHashing();
}

} // namespace dazz::test
