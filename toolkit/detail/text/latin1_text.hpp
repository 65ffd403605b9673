// SPDX-License-Identifier: MIT
// The compile-time conversion of texts written in UTF-8 into the Latin-1
// bytes every toolkit text is, for the units' catalogues: the one that tools
// get from <tirandelle/latin1_text.hpp>, under the pieces' namespace.
#pragma once

#include <tirandelle/latin1_text.hpp>

namespace toolkit::detail {

using tirandelle::latin1_literal;
using tirandelle::utf8_to_latin1;
using tirandelle::operator""_latin1;

}  // namespace toolkit::detail
