// The stored form of an account: one compact JSON document holding every part of the state.
// Backends that keep an account as one value use it; the control endpoint shows it.
#pragma once

#include "server/storage/Account.h"

#include <string>

namespace server {

std::string encodeAccount(const Account& account);
// False (the account left partly filled) for text that is not a stored account; stored numbers
// that are not integers within 2^53 count as damage, never as a balance.
bool decodeAccount(const std::string& text, Account& account);

}  // namespace server
