// Statement lexer and compiler: the token table, the two-token window, and
// how conditions, parameters and ORDER BY items compile.
#include <vector>

#include "stmt_test_util.h"

namespace {
// A token cut down to its type and one number, so that expected tokens can be written as plain
// pairs.
struct Tok {
  Q7DB_TOKEN_TYPE type;
  int value;  // intData, nStringSize, or the float times 1000
};

// Runs a text through the lexer and collects the tokens that pass through slot 0, including the
// final TOKEN_EOF. The lexer is the caller's, so its overflow flag, offsets and source pointer can
// be checked afterwards.
std::vector<Tok> Lex(const char* text, Q7DB_Lexer_t* l) {
  Q7DB_Compiler_InitLexer(l, text);
  Q7DB_Lexer_GetTokens(l, 0);
  std::vector<Tok> out;
  // The limit of 64 tokens ends the loop even if the lexer fails to reach the end of the text.
  for (int guard = 0; guard < 64; ++guard) {
    const Q7DB_Token_t& t = l->TokenList[0];
    int v = 0;
    if (t.Type == TOKEN_INTCONSTANT || t.Type == TOKEN_IDENTIFIER || t.Type == TOKEN_STRING_IDENTIFIER)
      v = t.Data.intData;
    // Scaling by 1000 keeps three decimals in an int, so -1.25 becomes -1250.
    if (t.Type == TOKEN_FLOATCONSTANT) v = int(t.Data.floatData * 1000.0f);
    out.push_back({t.Type, v});
    if (t.Type == TOKEN_EOF) break;
    Q7DB_Compiler_GetNextToken(l);
  }
  return out;
}
}  // namespace

TEST(StmtLexer, TokenTable) {
  struct Case {
    const char* text;
    std::vector<Tok> toks;
  };
  // Keywords match in lower case only, so "Select" is an identifier of length 6. A sign joins a
  // number when it touches it, but not a hex one: "-0x10" gives 0 and the identifier x10. Integers
  // wrap at 32 bits, so 4294967297 gives 1. A quoted name takes four characters plus whatever
  // closes it, so the bracket in "'ABCD)" yields no token.
  const Case cases[] = {
      {"", {{TOKEN_EOF, 0}}},
      {"select", {{TOKEN_SELECT, 0}, {TOKEN_EOF, 0}}},
      {"Select SELECT selects", {{TOKEN_IDENTIFIER, 6}, {TOKEN_IDENTIFIER, 6}, {TOKEN_IDENTIFIER, 7}, {TOKEN_EOF, 0}}},
      {"a<=b", {{TOKEN_IDENTIFIER, 1}, {TOKEN_LE_OP, 0}, {TOKEN_IDENTIFIER, 1}, {TOKEN_EOF, 0}}},
      {"a = = b", {{TOKEN_IDENTIFIER, 1}, {TOKEN_EQ_OP, 0}, {TOKEN_EQ_OP, 0}, {TOKEN_IDENTIFIER, 1}, {TOKEN_EOF, 0}}},
      {"a==b", {{TOKEN_IDENTIFIER, 1}, {TOKEN_EQ_OP, 0}, {TOKEN_IDENTIFIER, 1}, {TOKEN_EOF, 0}}},
      {"-5", {{TOKEN_INTCONSTANT, -5}, {TOKEN_EOF, 0}}},
      {"- 5", {{TOKEN_SUB, 0}, {TOKEN_INTCONSTANT, 5}, {TOKEN_EOF, 0}}},
      {"0x1F 0Xff", {{TOKEN_INTCONSTANT, 31}, {TOKEN_INTCONSTANT, 255}, {TOKEN_EOF, 0}}},
      {"-0x10", {{TOKEN_INTCONSTANT, 0}, {TOKEN_IDENTIFIER, 3}, {TOKEN_EOF, 0}}},
      {"4294967297", {{TOKEN_INTCONSTANT, 1}, {TOKEN_EOF, 0}}},
      {"2.5f 3. -1.25", {{TOKEN_FLOATCONSTANT, 2500}, {TOKEN_FLOATCONSTANT, 3000}, {TOKEN_FLOATCONSTANT, -1250},
                         {TOKEN_EOF, 0}}},
      {"2f", {{TOKEN_INTCONSTANT, 2}, {TOKEN_IDENTIFIER, 1}, {TOKEN_EOF, 0}}},
      {"'ABCD)", {{TOKEN_STRING_IDENTIFIER, 4}, {TOKEN_EOF, 0}}},
      {"'ABCD'x", {{TOKEN_STRING_IDENTIFIER, 4}, {TOKEN_IDENTIFIER, 1}, {TOKEN_EOF, 0}}},
      {", /", {{TOKEN_ERROR, 0}, {TOKEN_ERROR, 0}, {TOKEN_EOF, 0}}},
      {"&& & || | ^ ~ ! != % * ( ) . + > >= <",
       {{TOKEN_AND_OP, 0}, {TOKEN_BITWISE_AND, 0}, {TOKEN_OR_OP, 0}, {TOKEN_BITWISE_OR, 0}, {TOKEN_XOR, 0},
        {TOKEN_BITWISE_NOT, 0}, {TOKEN_BOOLEAN_NOT, 0}, {TOKEN_NE_OP, 0}, {TOKEN_MOD, 0}, {TOKEN_MUL, 0},
        {TOKEN_LPAREN, 0}, {TOKEN_RPAREN, 0}, {TOKEN_FIELD, 0}, {TOKEN_ADD, 0}, {TOKEN_GT, 0}, {TOKEN_GE_OP, 0},
        {TOKEN_LT, 0}, {TOKEN_EOF, 0}}},
      {"\x90\x91\xB8", {{TOKEN_VAROPERATOR_PARAM, 0}, {TOKEN_SELECT, 0}, {TOKEN_AND_OP, 0}, {TOKEN_EOF, 0}}},
      {"and or use fastcursor", {{TOKEN_AND_OP, 0}, {TOKEN_OR_OP, 0}, {TOKEN_USES, 0}, {TOKEN_FASTCURSOR, 0},
                                 {TOKEN_EOF, 0}}},
  };
  for (const Case& c : cases) {
    Q7DB_Lexer_t l{};
    std::vector<Tok> got = Lex(c.text, &l);
    // The sizes must agree before the loop, which indexes both lists by the same counter.
    ASSERT_EQ(got.size(), c.toks.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].type, c.toks[i].type) << c.text << " token " << i;
      // An expected value of 0 means the value is not compared. The 0 listed for "-0x10" is
      // therefore checked by type only.
      if (c.toks[i].value) {
        EXPECT_EQ(got[i].value, c.toks[i].value) << c.text << " token " << i;
      }
    }
  }
}

// The look-ahead slot must hold TOKEN_EOF too, so that code which peeks one token ahead finds the
// end of the text and not leftover data.
TEST(StmtLexer, EmptyTextFillsBothSlotsWithEof) {
  Q7DB_Lexer_t l{};
  Q7DB_Compiler_InitLexer(&l, "");
  Q7DB_Lexer_GetTokens(&l, 0);
  EXPECT_EQ(l.TokenList[0].Type, TOKEN_EOF);
  EXPECT_EQ(l.TokenList[1].Type, TOKEN_EOF);
}

TEST(StmtLexer, LiteralsArePaddedCopiesAtGrowingOffsets) {
  Q7DB_Lexer_t l{};
  Q7DB_Compiler_InitLexer(&l, "[x] [ab\\]c]");
  Q7DB_Lexer_GetTokens(&l, 0);
  ASSERT_EQ(l.TokenList[0].Type, TOKEN_STRING_LITERAL);
  ASSERT_EQ(l.TokenList[1].Type, TOKEN_STRING_LITERAL);
  EXPECT_EQ(l.TokenList[0].Data.stringData, &l.strings[0]);
  // Literals are stored one after another, each with its terminator and rounded up to four bytes.
  // "x" needs 2 bytes and takes 4, so the second starts at 4; its 5 characters need 6 bytes and
  // take 8, which puts the next free offset at 12.
  EXPECT_EQ(l.TokenList[1].Data.stringData, &l.strings[4]);
  EXPECT_EQ(std::memcmp(l.strings, "x\0\0\0", 4), 0);
  // The backslash keeps the bracket from ending the literal, and it stays in the stored copy.
  EXPECT_STREQ(l.TokenList[1].Data.stringData, "ab\\]c");
  EXPECT_EQ(l.nStrOffset, 12);
}

// Texts that break off inside a literal or quoted name give one error token and then the end. The
// literal ending in a backslash is the delicate one, because skipping the escaped character would
// step over the terminator. "'ABCD" fails because no fifth character closes it.
TEST(StmtLexer, UnterminatedTextsStopAtTheirEnd) {
  for (const char* text : {"[abc", "[ab\\", "'AB", "'ABCD"}) {
    Q7DB_Lexer_t l{};
    std::vector<Tok> got = Lex(text, &l);
    ASSERT_EQ(got.size(), 2u) << text;
    EXPECT_EQ(got[0].type, TOKEN_ERROR) << text;
    EXPECT_EQ(got[1].type, TOKEN_EOF) << text;
    // The read position may reach the terminator but must not pass it.
    EXPECT_LE(l.pSourceText, text + std::strlen(text)) << text;
  }
}

TEST(StmtLexer, OverlongWordsAndLiteralsAreFlagged) {
  Q7DB_Lexer_t l{};
  std::string word(49, 'w');
  Lex(word.c_str(), &l);
  EXPECT_TRUE(l.bOverflow);
  std::string lits;
  // Three characters and a terminator take 4 bytes, so 30 literals would need 120. The lexer must
  // raise the flag and keep its offset within 100.
  for (int i = 0; i < 30; ++i) lits += "[abc]";
  Q7DB_Lexer_t m{};
  Lex(lits.c_str(), &m);
  EXPECT_TRUE(m.bOverflow);
  EXPECT_LE(m.nStrOffset, 100);
}

// [SECTION] Compiler
class StmtCompile : public StmtTest {
 protected:
  // Takes a parse record and loads the first two tokens, leaving the text ready for a direct call
  // to a clause parser. The caller must release the record, and the arguments are held by pointer,
  // so they have to stay alive until then.
  Q7DB_ParseInfo_t* Begin(const std::string& readable, Q7DB_Args_t* args) {
    // The lexer reads from this string through a pointer, so it is kept in a member. A second call
    // replaces it, which is why the tests release the earlier record first.
    stored_ = QDbStmt(readable);
    Q7DB_ParseInfo_t* p = _QDbTakeParseInfo();
    Q7DB_Compiler_InitLexer(&p->Lexer, stored_.c_str());
    Q7DB_Lexer_GetTokens(&p->Lexer, 0);
    p->args = args;
    return p;
  }
  std::string stored_;
};

// "and" and "or" have equal rank and group to the right, unlike in C: A and B or C is read as A
// and (B or C). Parentheses are needed to get (A and B) or C.
TEST_F(StmtCompile, AndOrGroupToTheRightAndParenthesesGroupExplicitly) {
  Q7DB_Args_t none{nullptr, nullptr, 0, 0};
  // The leading x fills slot 0, so "where" sits in the look-ahead slot when the parser is called.
  Q7DB_ParseInfo_t* p = Begin("x where 'AAAA' = 1 and 'BBBB' = 2 or 'CCCC' = 3", &none);
  _Q7DBParse_Where(p, &p->Lexer);
  ASSERT_NE(p->pFilter, nullptr);
  EXPECT_EQ(p->pFilter->operation, QDB_OPLOGIC_AND);
  EXPECT_EQ(p->pFilter->leftVal.d.expression->operation, QDB_OPRELAT_EQ);
  EXPECT_EQ(p->pFilter->rightVal.d.expression->operation, QDB_OPLOGIC_OR);
  _QDbReleaseParseInfo(p);
  p = Begin("x where ('AAAA' = 1 and 'BBBB' = 2) or 'CCCC' = 3", &none);
  _Q7DBParse_Where(p, &p->Lexer);
  EXPECT_EQ(p->pFilter->operation, QDB_OPLOGIC_OR);
  EXPECT_EQ(p->pFilter->leftVal.d.expression->operation, QDB_OPLOGIC_AND);
  _QDbReleaseParseInfo(p);
  EXPECT_EQ(ParseTop(), 0u);
  EXPECT_EQ(_q7dbSQLStack.ExpressionStack._idxCurObj, 0u);
}

// An unquoted name on the left switches its comparison off. The node stays in the tree with no
// operation and the value 0, which counts as false, so under "or" the other side alone decides.
TEST_F(StmtCompile, SwitchedOffComparisonsAreNeutralAndFalseUnderOr) {
  Q7DB_Args_t none{nullptr, nullptr, 0, 0};
  Q7DB_ParseInfo_t* p = Begin("x where abc = 1 or 'AAAA' = 2", &none);
  _Q7DBParse_Where(p, &p->Lexer);
  const QDbExprNode_t* off = p->pFilter->leftVal.d.expression;
  EXPECT_EQ(off->operation, QDB_OP_NONE);
  EXPECT_EQ(off->leftVal.d.w[0], 0u);
  _QDbReleaseParseInfo(p);
}

TEST_F(StmtCompile, MarkersBindArgumentsInTextOrder) {
  int target = 0;
  // One argument for each marker, in text order: the target for :i16, the table for :ref, the
  // number for :f32 and the operator for :op.
  QDbSqlArg_t args[4];
  args[0].kind = QDB_SQLARG_PTR;
  args[0].p = &target;
  args[1].kind = QDB_SQLARG_INT;
  args[1].u = Ref4("TTTT");
  args[2].kind = QDB_SQLARG_DOUBLE;
  args[2].f = 1.5;
  args[3].kind = QDB_SQLARG_INT;
  args[3].u = QDB_OPRELAT_GT;
  Q7DB_Args_t a{nullptr, args, 4, 0};
  Q7DB_ParseInfo_t* p = Begin("select 'AAAA' into :i16 from :ref where 'BBBB' = :f32 and 'CCCC' :op 7", &a);
  // The clause parsers must run in the order of the text, because they share one argument counter.
  // Parsing the where clause before the table would hand the table reference to the wrong marker.
  _Q7DBParse_TableColumnNames(p, &p->Lexer, 0);
  _Q7DBParse_From(p, &p->Lexer);
  _Q7DBParse_Where(p, &p->Lexer);
  // Columns written without a table get the main table here, which is known only after the from
  // clause has been parsed. This applies to the selected column and to the filter operands alike.
  _Q7DBFillPartialTableColRefs(p);
  EXPECT_EQ(a.next, 4u);
  EXPECT_EQ(p->nCols, 2u);
  EXPECT_EQ(p->intoType[0].pAddress, &target);
  EXPECT_EQ(p->intoType[0].iSize, 16u);
  EXPECT_EQ(p->joins[0].tableRef, Ref4("TTTT"));
  EXPECT_EQ(p->columns[0].tableRef, Ref4("TTTT"));
  const QDbExprNode_t* f = p->pFilter;
  // 1.5 has an exact float form, so the conversion from double loses nothing and a plain
  // comparison works.
  EXPECT_EQ(f->leftVal.d.expression->rightVal.d.floatData, 1.5f);
  EXPECT_EQ(f->rightVal.d.expression->operation, QDB_OPRELAT_GT);
  EXPECT_EQ(f->rightVal.d.expression->leftVal.d.w[0], Ref4("TTTT"));
  _QDbReleaseParseInfo(p);
}

TEST_F(StmtCompile, OrderByDropsSwitchedOffItemsAndFillsMainTable) {
  QDbSqlArg_t args[2];
  args[0].kind = QDB_SQLARG_INT;
  // QDB_REF_END as a column reference switches that sort item off. It still uses up its argument,
  // so :order receives the descending value that follows.
  args[0].u = QDB_REF_END;
  args[1].kind = QDB_SQLARG_INT;
  args[1].u = QDB_SORTORDER_DESCEND;
  Q7DB_Args_t a{nullptr, args, 2, 0};
  Q7DB_ParseInfo_t* p = Begin("x from 'MAIN' order by 'T2T2'.'AAAA' desc and :ref and 'BBBB' :order and 'CCCC'", &a);
  _Q7DBParse_From(p, &p->Lexer);
  QDbColSort_t sort[8];
  _Q7DBParse_OrderBy(p, &p->Lexer, sort);
  EXPECT_EQ(sort[0].tableRef, Ref4("T2T2"));
  EXPECT_EQ(sort[0].eOrder, QDB_SORTORDER_DESCEND);
  // The dropped item leaves no gap: BBBB moves up to index 1, CCCC follows with the default
  // ascending order, and QDB_REF_END closes the list at index 3.
  EXPECT_EQ(sort[1].tableRef, Ref4("MAIN"));
  EXPECT_EQ(sort[1].colRef, Ref4("BBBB"));
  EXPECT_EQ(sort[1].eOrder, QDB_SORTORDER_DESCEND);
  EXPECT_EQ(sort[2].colRef, Ref4("CCCC"));
  EXPECT_EQ(sort[2].eOrder, QDB_SORTORDER_ASCEND);
  EXPECT_EQ(sort[3].colRef, QDB_REF_END);
  _QDbReleaseParseInfo(p);
}

// The two calls differ only in the second capacity, so the 0 there is what gets refused. The last
// call must succeed, leaving the SQL layer initialised again when the test ends.
TEST_F(StmtCompile, InitRefusesZeroCapacities) {
  QDbSQLShutdown();
  EXPECT_EQ(QDbSQLInit(5, 0, 400, 30, 150), QDB_ERROR_BADARGUMENT);
  QDbSQLShutdown();
  ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
}
