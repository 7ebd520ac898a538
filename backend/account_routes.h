#pragma once

namespace dazz::backend {

class BackendContext;

// DELETE /api/account: removes the bearer's account and everything every module keeps for it
// (BackendContext::removeAccountData), in one transaction, and answers 200.
void registerAccountRoutes(BackendContext &context);

} // namespace dazz::backend
