# SPDX-License-Identifier: MIT
# Text unit: the display conversion and the UTF-8 to Latin-1 conversion on
# 1 MiB, each beside the platform's iconv doing the same conversion.
toolkit_add_bench(text_bench SOURCES text_bench.cpp)
