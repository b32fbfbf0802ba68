// Shared fixture builders, validators and oracles of the test programs.
