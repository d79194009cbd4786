"""The content generator's modules, one per kind of content and one per idea they share."""
