#pragma once
// The texts both grid programs show: the 68 columns of the staff-additions
// list (an empty marker column, the row number, then 66 fields) with values
// like a real reply's: Chinese names, addresses and status texts, identity
// numbers, dates, amounts, and fields that are often empty.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace pwmt::gridbench {

inline constexpr int kCols = 68;

inline const std::vector<std::string>& Titles() {
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> t = {"",
                                      "序号",
                                      "单位编号",
                                      "身份证号码",
                                      "姓名",
                                      "个人编号",
                                      "增员时间",
                                      "养老参保日期",
                                      "养老参保标志",
                                      "社保处理状态",
                                      "增员时间",
                                      "社保机构代码",
                                      "流水号",
                                      "失业参保日期",
                                      "失业参保标志",
                                      "工伤参保日期",
                                      "工伤参保标志",
                                      "生育参保日期",
                                      "生育参保标志",
                                      "医疗参保日期",
                                      "医疗参保标志",
                                      "异常处理原因",
                                      "未通过原因",
                                      "参加工作时间",
                                      "来单位时间",
                                      "个人身份",
                                      "职工岗位",
                                      "用工形式",
                                      "专业技术职称",
                                      "工人技术等级",
                                      "行政职务级别",
                                      "户口性质",
                                      "户口所在地",
                                      "婚姻状态",
                                      "建立个帐年月",
                                      "文化程度",
                                      "出生日期",
                                      "保险手册号",
                                      "建帐前累计缴费月数",
                                      "建帐前视同缴费月数"};
        for (int y = 1991; y <= 1997; ++y) t.push_back(std::to_string(y) + "年缴费基数");
        for (int y = 1991; y <= 1997; ++y) t.push_back(std::to_string(y) + "年缴费月数");
        for (const char* s :
             {"通讯地址", "联系电话", "邮政编码", "地区编号", "性别", "民族", "建帐前个人缴费部分",
              "居委会编码", "街道编码", "缴费方式", "1989年缴费基数", "1990年缴费基数",
              "1989年缴费月数", "1990年缴费月数"})
            t.push_back(s);
        return t;
    }();
    return titles;
}

namespace detail {

struct Rng {
    uint64_t s;
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 11);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

inline std::string Digits(Rng& r, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.Below(10));
    return s;
}

// Common characters of names and places, each 3 bytes in UTF-8.
inline const std::string& Hanzi() {
    static const std::string h =
        "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程"
        "苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝"
        "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰文辉建国志红梅云飞鹏海波宁新春燕俊峰"
        "路街道巷号楼单元室区县市镇村委员会小东南西北中山和平人民解放建设幸福光明胜利团结花园";
    return h;
}

inline std::string Chinese(Rng& r, int n) {
    const std::string& h = Hanzi();
    const int count = static_cast<int>(h.size() / 3);
    std::string s;
    for (int i = 0; i < n; ++i) s.append(h, static_cast<size_t>(r.Below(count)) * 3, 3);
    return s;
}

inline std::string Date(Rng& r, int from, int to) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", from + r.Below(to - from + 1), 1 + r.Below(12),
                  1 + r.Below(28));
    return buf;
}

inline std::string Pick(Rng& r, std::initializer_list<const char*> choices) {
    return *(choices.begin() + r.Below(static_cast<int>(choices.size())));
}

// One value of a data column (col >= 2); empty where real replies often are.
inline std::string Value(Rng& r, int col) {
    const std::string& title = Titles()[static_cast<size_t>(col)];
    auto empty = [&](int percent) { return r.Below(100) < percent; };
    if (title == "单位编号") return "1002" + Digits(r, 5);
    if (title == "身份证号码")
        return Digits(r, 6) + Date(r, 1960, 2003).erase(4, 1).erase(6, 1) + Digits(r, 4);
    if (title == "姓名") return Chinese(r, 2 + r.Below(2));
    if (title == "个人编号" || title == "保险手册号") return empty(10) ? "" : Digits(r, 10);
    if (title.find("日期") != std::string::npos || title.find("时间") != std::string::npos)
        return empty(15) ? "" : Date(r, 1985, 2024);
    if (title.find("标志") != std::string::npos) return Pick(r, {"参保", "未参保", "暂停参保"});
    if (title == "社保处理状态") return Pick(r, {"已审核", "未审核", "审核未通过", "已提交"});
    if (title == "异常处理原因" || title == "未通过原因")
        return empty(85) ? "" : "身份证号码与姓名不符，请核实后" + Chinese(r, 6);
    if (title == "社保机构代码" || title == "地区编号" || title == "居委会编码" ||
        title == "街道编码")
        return empty(20) ? "" : "4301" + Digits(r, 4);
    if (title == "流水号") return Digits(r, 14);
    if (title == "个人身份") return Pick(r, {"职工", "干部", "农民合同制工人", "城镇个体劳动者"});
    if (title == "职工岗位" || title == "用工形式" || title == "专业技术职称" ||
        title == "工人技术等级" || title == "行政职务级别")
        return empty(40) ? ""
                         : Pick(r, {"管理岗位", "合同制", "初级", "中级", "高级工", "科员", "无"});
    if (title == "户口性质") return Pick(r, {"城镇户口", "农业户口"});
    if (title == "户口所在地" || title == "通讯地址")
        return Chinese(r, 4) + "市" + Chinese(r, 3) + "区" + Chinese(r, 3) + "路" +
               std::to_string(1 + r.Below(300)) + "号" + (empty(50) ? "" : Chinese(r, 5));
    if (title == "婚姻状态") return Pick(r, {"未婚", "已婚", "离异", "丧偶"});
    if (title == "建立个帐年月") return empty(30) ? "" : Date(r, 1993, 2024).substr(0, 7);
    if (title == "文化程度") return Pick(r, {"大学本科", "大学专科", "高中", "初中", "研究生"});
    if (title.find("缴费基数") != std::string::npos || title == "建帐前个人缴费部分")
        return empty(60) ? "" : std::to_string(800 + r.Below(9000)) + "." + Digits(r, 2);
    if (title.find("月数") != std::string::npos)
        return empty(60) ? "" : std::to_string(r.Below(13));
    if (title == "联系电话") return "1" + Digits(r, 10);
    if (title == "邮政编码") return "41" + Digits(r, 4);
    if (title == "性别") return Pick(r, {"男", "女"});
    if (title == "民族") return Pick(r, {"汉族", "回族", "土家族", "苗族", "侗族"});
    if (title == "缴费方式") return Pick(r, {"银行托收", "现金缴纳", "网上缴费"});
    return empty(50) ? "" : Chinese(r, 4);
}

}  // namespace detail

// The cell text of data row r (0-based) in column col; column 0 is the empty
// marker, column 1 the row number, the rest come from per-column pools. Two
// columns of one title show one field, so they show the same text.
class Source {
public:
    Source() {
        detail::Rng r{0x9e3779b97f4a7c15ull};
        for (int c = 0; c < kCols; ++c) {
            canon_[static_cast<size_t>(c)] = c;
            for (int d = 2; d < c; ++d)
                if (Titles()[static_cast<size_t>(d)] == Titles()[static_cast<size_t>(c)]) {
                    canon_[static_cast<size_t>(c)] = d;
                    break;
                }
        }
        for (int c = 2; c < kCols; ++c) {
            auto& pool = pools_[static_cast<size_t>(c)];
            pool.reserve(kPool);
            for (int i = 0; i < kPool; ++i) pool.push_back(detail::Value(r, c));
        }
    }
    // Valid until the next call for column 1.
    const std::string& Cell(int row, int col) {
        if (col == 0) return empty_;
        if (col == 1) return number_ = std::to_string(row + 1);
        col = canon_[static_cast<size_t>(col)];
        uint64_t h =
            static_cast<uint64_t>(row) * 0x9e3779b97f4a7c15ull + static_cast<uint64_t>(col);
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ull;
        h ^= h >> 32;
        return pools_[static_cast<size_t>(col)][h % kPool];
    }
    // The texts a column can show, in the order first met; the empty text left out.
    std::vector<std::string> Texts(int col) const {
        std::vector<std::string> texts;
        for (const std::string& t : pools_[static_cast<size_t>(canon_[static_cast<size_t>(col)])])
            if (!t.empty() && std::find(texts.begin(), texts.end(), t) == texts.end())
                texts.push_back(t);
        return texts;
    }

private:
    static constexpr int kPool = 4093;
    std::array<std::vector<std::string>, kCols> pools_;
    std::array<int, kCols> canon_{};
    std::string empty_, number_;
};

// The columns a list shows as codes through the dictionary (by title), and the
// dictionary type each reads; the status column is replaced by its four texts.
struct CodeColumn {
    const char* Title;
    const char* Type;
};
inline constexpr CodeColumn kCodeColumns[] = {
    {"养老参保标志", "BAEAF1"}, {"失业参保标志", "BAEAF1"}, {"工伤参保标志", "BAEAF1"},
    {"生育参保标志", "BAEAF1"}, {"医疗参保标志", "BAEAF1"}, {"个人身份", "AAC012"},
    {"职工岗位", "BAEAF7"},     {"用工形式", "AAC013"},     {"专业技术职称", "AAC014"},
    {"工人技术等级", "AAC015"}, {"行政职务级别", "AAC020"}, {"户口性质", "AAC009"},
    {"婚姻状态", "AAC017"},     {"文化程度", "AAC011"},     {"性别", "AAC004"},
    {"民族", "AAC005"},         {"缴费方式", "AAB033"},
};
inline constexpr const char* kStatusTitle = "社保处理状态";

inline int ColumnOf(const char* title) {
    return static_cast<int>(std::find(Titles().begin(), Titles().end(), title) - Titles().begin());
}

// The codes a reply holds where the list shows texts: per dictionary type a
// table whose entry i (code "i+1") has the texts of the first column of that
// type, then unused entries up to a size real tables have; the status column
// has codes "0", "1", ... for its texts.
class Codes {
public:
    explicit Codes(const Source& source) {
        for (const CodeColumn& code : kCodeColumns) {
            const int c = ColumnOf(code.Title);
            size_t d = 0;
            while (d < types_.size() && types_[d] != code.Type) ++d;
            if (d == types_.size()) {
                types_.push_back(code.Type);
                std::vector<std::string> texts = source.Texts(c);
                for (size_t i = texts.size(); i < 16; ++i)
                    texts.push_back("备用" + std::to_string(i));
                texts_.push_back(std::move(texts));
            }
            dictOf_[static_cast<size_t>(c)] = static_cast<int>(d);
        }
        statusColumn_ = ColumnOf(kStatusTitle);
        statusTexts_ = source.Texts(statusColumn_);
    }
    // The dictionaries: type and texts (entry i has code "i+1").
    size_t Count() const { return types_.size(); }
    const std::string& Type(size_t d) const { return types_[d]; }
    const std::vector<std::string>& Texts(size_t d) const { return texts_[d]; }
    // The dictionary of a column; -1 for none.
    int DictionaryOf(int col) const { return dictOf_[static_cast<size_t>(col)]; }
    int StatusColumn() const { return statusColumn_; }
    const std::vector<std::string>& StatusTexts() const { return statusTexts_; }
    // The code a reply holds for a column's text (the text itself where the
    // column shows no code, and for the empty text).
    std::string CodeOf(int col, const std::string& text) const {
        if (text.empty()) return text;
        const std::vector<std::string>* texts = nullptr;
        int base = 1;
        if (col == statusColumn_) {
            texts = &statusTexts_;
            base = 0;
        } else if (dictOf_[static_cast<size_t>(col)] >= 0) {
            texts = &texts_[static_cast<size_t>(dictOf_[static_cast<size_t>(col)])];
        }
        if (!texts) return text;
        const auto at = std::find(texts->begin(), texts->end(), text);
        if (at == texts->end()) std::abort();  // a text without a code: the bench is wrong
        return std::to_string(base + (at - texts->begin()));
    }

private:
    std::vector<std::string> types_;
    std::vector<std::vector<std::string>> texts_;
    std::array<int, kCols> dictOf_ = [] {
        std::array<int, kCols> a{};
        a.fill(-1);
        return a;
    }();
    int statusColumn_ = -1;
    std::vector<std::string> statusTexts_;
};

// The reply's list and the action that asks for it.
inline constexpr char kListName[] = "AC6C_LIST";
inline constexpr char kQueryAction[] = "QUERY_AC6C";

}  // namespace pwmt::gridbench
