/*
 * Writes a step-up proof as JSON by visiting its variant with one overload per case. Each case
 * yields an object with "kind" and one payload member.
 */
#include "hosted/records/StepUpProof.h"

namespace veltrune {

namespace {

struct ProofWriter {
    // The passkey case nests the assertion's full credential JSON under "response".
    JSONValue operator()(const StepUpProof::Passkey& proof) const {
        return JSONValue::object({{"kind", "passkey"}, {"response", proof.assertion.json()}});
    }
    JSONValue operator()(const StepUpProof::Totp& proof) const {
        return JSONValue::object({{"kind", "totp"}, {"code", proof.code}});
    }
    JSONValue operator()(const StepUpProof::RecoveryCode& proof) const {
        return JSONValue::object({{"kind", "recovery_code"}, {"code", proof.code}});
    }
    JSONValue operator()(const StepUpProof::Password& proof) const {
        return JSONValue::object({{"kind", "password"}, {"password", proof.password}});
    }
};

} // namespace

JSONValue StepUpProof::json() const {
    // std::visit needs an overload for every alternative, so adding a case to the variant without
    // a ProofWriter overload fails to compile.
    return std::visit(ProofWriter{}, value);
}

} // namespace veltrune
