// Placeholder translation unit keeps the layer library non-empty before it has sources.
namespace platform {}
