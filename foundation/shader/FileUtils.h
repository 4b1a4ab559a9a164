#pragma once
// A directory-tree walker with an explicit stack, a file lister on top of it, and folder creation.

#include <functional>
#include <string>
#include <vector>

namespace ShaderVariantCollector {

class FileUtils {
public:
    enum class TreeWalkerCmd { Continue = 0, Skip = 1, Exit = 2 };

    class ITreeWalker {
    public:
        virtual ~ITreeWalker() = default;
        virtual bool IsRecursive() = 0;
        virtual TreeWalkerCmd DoFile(const std::string& path) = 0;
        virtual TreeWalkerCmd DoDirectory(const std::string& path) = 0;
        virtual std::string FileSearchPattern() = 0;
        virtual std::string DirectorySearchPattern() = 0;
    };

    class BaseTreeWalker : public ITreeWalker {
    public:
        bool IsRecursive() override { return true; }
        TreeWalkerCmd DoFile(const std::string&) override { return TreeWalkerCmd::Continue; }
        TreeWalkerCmd DoDirectory(const std::string&) override { return TreeWalkerCmd::Continue; }
        std::string FileSearchPattern() override { return "*"; }
        std::string DirectorySearchPattern() override { return "*"; }
    };

    using Filter = std::function<bool(const std::string&)>;

    class FileScanner : public BaseTreeWalker {
    public:
        FileScanner(Filter fileFilter, Filter directoryFilter, bool recursive)
            : m_fileFilter(std::move(fileFilter)),
              m_directoryFilter(std::move(directoryFilter)),
              m_recursive(recursive) {}
        bool IsRecursive() override { return m_recursive; }
        TreeWalkerCmd DoFile(const std::string& path) override;
        TreeWalkerCmd DoDirectory(const std::string& path) override;

        std::vector<std::string> m_allFiles;
        Filter m_fileFilter;
        Filter m_directoryFilter;
        bool m_recursive;
    };

    // Names are visited in sorted order within a folder; a hidden folder (name starting with '.')
    // is left out unless it is the starting folder.
    static void WalkTree(const std::string& dirName, ITreeWalker& walker);
    static std::vector<std::string> GetFileList(const std::string& path, const Filter& filter, bool recursive = true);
    // Creates every missing folder along the path (a last part with an extension is a file name and
    // is left out). Errors are logged and give false.
    static bool CreateDirectory(const std::string& path);
};

}  // namespace ShaderVariantCollector
