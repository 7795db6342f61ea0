#pragma once

#include "hosted/store/SetupStore.h"

namespace veltrune::test {

// The store with its state setters and helpers opened up, so a test can put it into the
// state it needs before it acts.
class TestStore : public SetupStore {
public:
    using SetupStore::SetupStore;

    using SetupStore::detach;
    using SetupStore::edit;
    using SetupStore::freshKey;
    using SetupStore::publish;
    using SetupStore::setAccountStage;
    using SetupStore::setActivities;
    using SetupStore::setAgentHealth;
    using SetupStore::setCompleted;
    using SetupStore::setConnection;
    using SetupStore::setDevices;
    using SetupStore::setEmailConfirmed;
    using SetupStore::setEnrollment;
    using SetupStore::setErrors;
    using SetupStore::setEverSignedIn;
    using SetupStore::setHelperJob;
    using SetupStore::setLastUpdated;
    using SetupStore::setLocal;
    using SetupStore::setLoginItemState;
    using SetupStore::setMachine;
    using SetupStore::setMintedCommand;
    using SetupStore::setNotificationSettings;
    using SetupStore::setOps;
    using SetupStore::setPairing;
    using SetupStore::setPhase;
    using SetupStore::setProviders;
    using SetupStore::setRelease;
    using SetupStore::setResendAvailableAt;
    using SetupStore::setSecurity;
    using SetupStore::setSessionUnreadable;
    using SetupStore::setSetUpFailure;
    using SetupStore::setSetupCommands;
    using SetupStore::setSignUpAvailable;
    using SetupStore::setSignedOutNotice;
    using SetupStore::setStep;
    using SetupStore::setStepUp;
    using SetupStore::setStepUpHosts;
    using SetupStore::setToast;
    using SetupStore::setUser;
};

} // namespace veltrune::test
