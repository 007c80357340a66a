#include "identity/identity_sign_in.h"

#include "api/api_error.h"
#include "api/attempt.h"
#include "api/channels.h"
#include "identity/grpc_identity_transport.h"
#include "util/std_string.h"

namespace {

IdentityResult refusal(const GrpcFailure& failure)
{
    if (failure.code == StatusCode::unavailable || failure.code == StatusCode::deadlineExceeded)
        return IdentityUnavailable{};
    IdentityRefused refused;
    refused.message = failure.message.empty() ? statusCodeName(failure.code) : qstr(failure.message);
    refused.secondFactorRequired = ApiError::asksForSecondFactor(failure.code, refused.message);
    // This person is unknown to the identity service, or the service lacks sign-in:
    // the console's own accounts may answer instead.
    refused.fallbackAllowed = failure.code == StatusCode::notFound || failure.code == StatusCode::unimplemented;
    return refused;
}

}  // namespace

IdentitySignIn::IdentitySignIn(std::shared_ptr<IdentityTransport> transport)
    : m_transport(std::move(transport))
{
}

IdentitySignIn IdentitySignIn::grpc(QByteArray ca, Endpoint endpoint)
{
    return IdentitySignIn(std::make_shared<GrpcIdentityTransport>(createIdentityChannel(ca, endpoint)));
}

QCoro::Task<IdentityResult> IdentitySignIn::login(QString username, QString password, QString totp) const
{
    // The frame keeps the transport: this client may go while the call runs.
    const std::shared_ptr<IdentityTransport> transport = m_transport;
    veltrum::identity::v1::LoginResponse response;
    std::optional<IdentityResult> failed;
    try {
        response = co_await transport->login(std::move(username), std::move(password), std::move(totp));
    } catch (const GrpcFailure& failure) {
        failed = refusal(failure);
    } catch (...) {
        failed = IdentityUnavailable{};
    }
    if (failed)
        co_return *failed;

    const QString token = qstr(response.token());
    if (response.must_change_password() || response.needs_enrolment()) {
        // The service issued a session anyway; end it rather than leave it open.
        const IdentitySignIn self(transport);
        co_await self.logout(token);
        co_return IdentityRestricted{};
    }
    co_return IdentityOk{token, std::chrono::seconds(response.idle_timeout_seconds())};
}

QCoro::Task<> IdentitySignIn::logout(QString token) const
{
    const std::shared_ptr<IdentityTransport> transport = m_transport;
    // Best effort: the session expires on its own.
    QCoro::Task<Attempt<>> loggingOut = attempt(transport->logout(std::move(token)));
    co_await std::move(loggingOut);
}
