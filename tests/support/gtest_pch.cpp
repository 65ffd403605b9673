// SPDX-License-Identifier: MIT
// Nothing of its own: the object library it belongs to exists to build
// GoogleTest's precompiled header for the test executables.
