// Short names for field descriptors in the tables of a source file: T(coun) is
// KVOR_FIELD(TchGroup, coun), F(...) a field of FstGroup, and so on.
//
// Include it in a .cpp file right before its tables and include "settings/FieldTableMacrosEnd.h"
// right after them, so that the one-letter names go no further. No include guard on purpose.
#include "settings/Def_global.h"

#define T(m) KVOR_FIELD(TchGroup, m)
#define F(m) KVOR_FIELD(FstGroup, m)
#define H(m) KVOR_FIELD(HeaGroup, m)
#define D(m) KVOR_FIELD(DisGroup, m)
#define O(m) KVOR_FIELD(OtSeries, m)
#define Q(m) KVOR_FIELD(DoOutput, m)
#define P(m) KVOR_FIELD(PidGroup, m)
#define M(m) KVOR_FIELD(MqtGroup, m)
