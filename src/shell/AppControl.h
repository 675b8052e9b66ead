#pragma once
// Ending the program on request (the application's terminate request), with
// a seam so tests can see the request instead of losing their event loop.
#include <functional>
#include <string>

namespace pwmt {

void TerminateApplication();
void SetTerminateHandlerForTesting(std::function<void()> handler);

// The program's version text, compiled in.
std::string GetFileVerStr();

// The key issuer's web address shown where the certificate client is missing.
const char* KeyIssuerWebAddress();
const char* KeyIssuerTelephone();

}  // namespace pwmt
