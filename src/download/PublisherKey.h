#pragma once
// The publisher's Ed25519 public key built into this program (the build's
// LEXIVAR_PUBLISHER_KEY), as PEM text; empty when it was built without one,
// and then packages are not signature-checked.

#include <string>

const std::string& EmbeddedPublisherKey();
