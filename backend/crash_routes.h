#pragma once

namespace dazz::backend {

class BackendContext;

// POST /api/<project>/envelope/: accepts crash-report envelopes sent to a loopback DSN
// ("http://<public key>@127.0.0.1:<port>/<project>"). The public key comes in the
// X-Sentry-Auth header and must be 32 lower-case hexadecimal digits (else 401); a body that
// is no envelope answers 400. Each envelope is kept in the table crash_envelopes with its
// event, so the local run and the tests can read what the app reported.
void registerCrashRoutes(BackendContext &context);

} // namespace dazz::backend
