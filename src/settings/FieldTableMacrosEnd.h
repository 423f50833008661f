// Ends the short names of "settings/FieldTableMacros.h". No include guard on purpose.
#undef T
#undef F
#undef H
#undef D
#undef O
#undef Q
#undef P
#undef M
