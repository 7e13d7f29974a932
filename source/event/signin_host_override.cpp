// The sign-in host a test puts in place of the main window (event/signin_host.h).
#include "event/signin_host.h"

namespace {

SigninHost* g_override = nullptr;  // GUI thread only

}  // namespace

SigninHostOverride::SigninHostOverride(SigninHost& host) { g_override = &host; }

SigninHostOverride::~SigninHostOverride() { g_override = nullptr; }

SigninHost* signinHostOverride() { return g_override; }
