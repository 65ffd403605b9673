# SPDX-License-Identifier: MIT
# One man page as installed: the source field of its .TH line set to this
# version ("tirandelle 1.2.0"), so that a version bump reaches every page,
# then compressed with gzip -9n (no name, no time stamp).
#   cmake -DPAGE=src -DOUTPUT=dst.gz -DVERSION=x.y.z -DGZIP=gzip -P tirandelle-man-page.cmake
file(READ ${PAGE} text)
# .TH TITLE SECTION DATE "SOURCE" "MANUAL": the fourth field, quoted or not.
string(REGEX REPLACE "(^|\n)(\\.TH[ \t]+[^ \t\n]+[ \t]+[^ \t\n]+[ \t]+[^ \t\n]+[ \t]+)(\"[^\"\n]*\"|[^ \t\n]+)"
       "\\1\\2\"tirandelle ${VERSION}\"" text "${text}")
if(NOT text MATCHES "(^|\n)\\.TH[^\n]*\"tirandelle ${VERSION}\"")
  message(FATAL_ERROR "${PAGE}: no .TH line with a title, section and date")
endif()
set(plain ${OUTPUT}.tmp)
file(WRITE ${plain} "${text}")
execute_process(COMMAND ${GZIP} -9nc ${plain} OUTPUT_FILE ${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${plain})
