#pragma once

#include <string>

#include <gmock/gmock.h>
#include <httplib.h>

#include "backend_context.h"
#include "backend_fixture.h"
#include "json_helpers.h"

namespace dazz::test {

// A thin HTTP client of the backend's account routes, for tests.
class AccountApi
{
public:
    struct Answer
    {
        int status = 0;
        backend::Json body;

        std::string errorMessage() const { return body["error"].value("message", ""); }
    };

    struct Account
    {
        std::string uid;
        std::string idToken;
        std::string refreshToken;
    };

    explicit AccountApi(BackendFixture &backend)
        : m_client("127.0.0.1", backend.port())
    {
        m_client.set_connection_timeout(5);
        m_client.set_read_timeout(30);
    }

    Answer toolkit(const std::string &method, const backend::Json &body)
    {
        return answer(
            m_client.Post(("/identitytoolkit/v1/accounts:" + method + "?key=test").c_str(),
                          body.dump(),
                          "application/json"));
    }

    Answer refresh(const std::string &refreshToken)
    {
        const httplib::Params form = {{"grant_type", "refresh_token"},
                                      {"refresh_token", refreshToken}};
        return answer(m_client.Post("/securetoken/v1/token?key=test", form));
    }

    Answer get(const std::string &path, const std::string &token)
    {
        return answer(m_client.Get(path.c_str(), headersFor(token)));
    }

    Answer post(const std::string &path, const std::string &token, const backend::Json &body)
    {
        return answer(
            m_client.Post(path.c_str(), headersFor(token), body.dump(), "application/json"));
    }

    Answer del(const std::string &path, const std::string &token)
    {
        return answer(m_client.Delete(path.c_str(), headersFor(token)));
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
    static httplib::Headers headersFor(const std::string &token)
    {
        if (token.empty())
            return {};
        return {{"Authorization", "Bearer " + token}};
    }

    static Answer answer(const httplib::Result &result)
    {
        if (!result)
            return {};
        return {result->status, backend::Json::parse(result->body, nullptr, false)};
    }

    static Account account(const Answer &answer)
    {
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        if (answer.status != 200)
            return {};
        return {answer.body.value("localId", ""),
                answer.body.value("idToken", ""),
                answer.body.value("refreshToken", "")};
    }

    httplib::Client m_client;
};

// Keeps the tests fast: the real round count is checked once, in its own test.
inline void useFastPasswordHashing(BackendFixture &backend)
{
    auto options = backend.context().accountOptions();
    options.passwordIterations = 1000;
    backend.context().setAccountOptions(options);
}

} // namespace dazz::test
