# SPDX-License-Identifier: GPL-3.0-or-later
# The languages the program is translated into, besides its English.
set(languages ja)
