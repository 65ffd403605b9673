/* SPDX-License-Identifier: MIT */
/* The project's own library named toolkit. */
const char *local_name(void);
