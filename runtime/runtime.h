// The runtime utilities every module links: blank-padded text routines, number
// routines, missing values, the balanced tree and pool allocation helpers.
#pragma once
#include "runtime/vmalcp.h"
#include "runtime/wzmis.h"
#include "runtime/wzstcmp.h"
#include "runtime/wzstedit.h"
#include "runtime/wzstmov.h"
#include "runtime/wzstsrch.h"
#include "runtime/wztxxlt.h"
#include "runtime/zitoa.h"
#include "runtime/zpower.h"
#include "runtime/zquote.h"
#include "runtime/ztree.h"
