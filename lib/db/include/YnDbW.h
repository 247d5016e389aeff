#pragma once
// YnDbW: pooled connections to SQLite database files.
//
//   IDbPoolLibrary* pool = CreateDbPoolLibrary(L"sqlite");
//   pool->open(nullptr, L"/path/ynlive.db", nullptr, nullptr, 0, 1, 10);
//   IDbLibrary* db = pool->getConnection();          // null at the maximum
//   IDbRecord* rec = db->query(L"select id, name from t");
//   while (rec && rec->next()) {
//       int id = rec->get(L"id", 0);
//       const wchar_t* name = rec->get(L"name", (const wchar_t*)nullptr);
//   }
//   db->release(&rec);                                // before the connection goes back
//   pool->releaseConnection(&db);
//   DestroyDbPoolLibrary(&pool);
//
// Texts are UTF-8 inside SQLite; wide texts (wchar_t) are converted at this
// boundary. Text pointers read from a record stay valid until its next step.

#if defined(YNDBW_BUILD)
#define YNDBW_API __attribute__((visibility("default")))
#else
#define YNDBW_API
#endif

class dbSqliteRecordImpl;

// One prepared statement: a cursor over result rows, or a statement to bind
// values to. Columns count from 0, bind parameters from 1.
class YNDBW_API IDbRecord
{
public:
    IDbRecord();
    IDbRecord(const IDbRecord&);
    IDbRecord& operator=(const IDbRecord&);
    virtual ~IDbRecord();

    virtual const void* getBlob(const wchar_t* column, int* size) = 0;
    virtual const void* getBlob(int column, int* size) = 0;
    virtual bool bindBlob(const wchar_t* name, const void* data, int size) = 0;
    virtual bool bindBlob(int index, const void* data, int size) = 0;
    // Steps the statement: true while a row is available.
    virtual bool next() = 0;
    // Cursor moves that SQLite cannot make; they do nothing and return false.
    virtual bool first() = 0;
    virtual bool previous() = 0;
    virtual bool last() = 0;
    // Always 0: SQLite does not know the row count before stepping.
    virtual int getRowCount() = 0;
    virtual int getColumnCount() = 0;
    virtual const wchar_t* getColumnName(int index) = 0;  // null without a statement
    virtual void setData(int value) = 0;
    virtual int getData() = 0;

    // T is one of: bool, char, unsigned char, short, unsigned short, int,
    // unsigned int, long, unsigned long, long long, unsigned long long, float,
    // double, char*, wchar_t*, const char*, const wchar_t*.
    //
    // get: the column's value; def without a statement or (by name) when no
    // column has that name (compared without regard to case). A text get of a
    // NULL value gives a null pointer.
    template <typename T>
    T get(int column, T def);
    template <typename T>
    T get(const wchar_t* column, T def);
    // bind: false without a statement or when SQLite refuses. A statement that
    // has been stepped is reset first, so a prepared statement can be bound
    // and run again. By name: the statement's parameter name, with or without
    // its ':', '@' or '$' prefix.
    template <typename T>
    bool bind(int index, T value);
    template <typename T>
    bool bind(const wchar_t* name, T value);

protected:
    dbSqliteRecordImpl* impl;
};

// One connection. Used by one thread at a time (the one that took it).
class YNDBW_API IDbLibrary
{
public:
    IDbLibrary();
    IDbLibrary(const IDbLibrary&);
    IDbLibrary& operator=(const IDbLibrary&);
    virtual ~IDbLibrary();

    // query(sql + " LIMIT offset,count").
    virtual IDbRecord* queryPage(const wchar_t* sql, int offset, int count) = 0;
    // A record positioned before the first row; null on failure (getError says why).
    virtual IDbRecord* query(const wchar_t* sql) = 0;
    // As query, for statements to bind values to.
    virtual IDbRecord* prepare(const wchar_t* sql) = 0;
    // Steps the record once: the rows changed when the statement ended, 0 when
    // it returned a row, -1 on failure (getError says why).
    virtual int execute(IDbRecord* record) = 0;
    // Prepares, steps once and finalises sql; results as above.
    virtual int execute(const wchar_t* sql) = 0;
    // Kept from the original interface; does nothing and returns false.
    virtual bool reserved(const wchar_t* first, const wchar_t* second) = 0;
    virtual int begin() = 0;
    virtual int rollback() = 0;
    virtual int commit() = 0;
    // Destroys *record (when not null) and sets it to null.
    virtual void release(IDbRecord** record) = 0;
    virtual const wchar_t* getError() = 0;
};

// A pool of connections to one database file. Safe from any thread.
class YNDBW_API IDbPoolLibrary
{
public:
    IDbPoolLibrary();
    IDbPoolLibrary(const IDbPoolLibrary&);
    IDbPoolLibrary& operator=(const IDbPoolLibrary&);
    virtual ~IDbPoolLibrary();

    // Only dbName (the file, created when missing) and the limits are used:
    // 1 <= minConn <= maxConn <= 50. Opens minConn connections.
    virtual bool open(const wchar_t* host, const wchar_t* dbName, const wchar_t* user,
                      const wchar_t* password, unsigned short port, unsigned int minConn,
                      unsigned int maxConn) = 0;
    // A free connection, a new one, or null at the maximum; never waits.
    virtual IDbLibrary* getConnection() = 0;
    // Gives the connection back and sets *conn to null.
    virtual void releaseConnection(IDbLibrary** conn) = 0;
    virtual const wchar_t* getError() = 0;
};

// driver: "sqlite" (trimmed, any case); null for anything else.
YNDBW_API IDbPoolLibrary* CreateDbPoolLibrary(const wchar_t* driver);
// Destroys *pool (when not null) and sets it to null.
YNDBW_API void DestroyDbPoolLibrary(IDbPoolLibrary** pool);
